[
  (program)
  (class_body)
  (method_declaration)
  (constructor_declaration)
  (lambda_expression)
  (block)
] @local.scope

(formal_parameter
  name: (identifier) @local.definition.parameter)

(local_variable_declaration
  declarator: (variable_declarator
    name: (identifier) @local.definition.var))

(identifier) @local.reference
