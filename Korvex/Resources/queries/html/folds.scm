[
  (element)
  (style_element)
  (script_element)
] @fold
