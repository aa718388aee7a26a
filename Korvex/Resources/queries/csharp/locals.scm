[
  (compilation_unit)
  (class_declaration)
  (method_declaration)
  (lambda_expression)
  (block)
] @local.scope

(parameter
  name: (identifier) @local.definition.parameter)

(variable_declarator
  name: (identifier) @local.definition.var)

(identifier) @local.reference
