[
  (table)
  (table_array_element)
] @local.scope
