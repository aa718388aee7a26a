(
  [
    (fenced_code_block)
    (indented_code_block)
    (list_item
      (list))
    (section)
  ] @fold
  (#trim! @fold))

(section
  (list) @fold)
