[
  (source_file)
  (class_body)
  (function_declaration)
  (lambda_literal)
  (block)
] @local.scope

(parameter
  (identifier) @local.definition.parameter)

(class_parameter
  (identifier) @local.definition.parameter)

(variable_declaration
  (identifier) @local.definition.var)

(identifier) @local.reference
