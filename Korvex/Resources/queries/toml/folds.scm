[
  (table)
  (array)
  (table_array_element)
] @fold
