(_
  body: [
    (declaration_list)
    (switch_body)
    (enum_member_declaration_list)
  ] @fold)

(_
  accessors: (accessor_list) @fold)

(_
  initializer: (initializer_expression) @fold)

[
  (block)
  (preproc_if)
  (preproc_elif)
  (preproc_else)
] @fold

(using_directive)+ @fold
