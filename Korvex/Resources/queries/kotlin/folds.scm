; The grammar has no import list node: a run of imports folds import by import.
(import)+ @fold

[
  (when_expression)
  (block)
  (lambda_literal)
  (function_body)
  (primary_constructor)
  (secondary_constructor)
  (anonymous_initializer)
  (class_body)
  (enum_class_body)
  (interpolation)
] @fold
