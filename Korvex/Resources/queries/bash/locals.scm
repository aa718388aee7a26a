[
  (program)
  (function_definition)
] @local.scope

(variable_assignment
  name: (variable_name) @local.definition.var)

(simple_expansion
  (variable_name) @local.reference)

(expansion
  (variable_name) @local.reference)
