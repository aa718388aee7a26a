; Kotlin definitions and references for the outline.
(class_declaration
  name: (identifier) @name) @definition.class

(object_declaration
  name: (identifier) @name) @definition.class

(function_declaration
  name: (identifier) @name) @definition.function

(property_declaration
  (variable_declaration
    (identifier) @name)) @definition.constant

(enum_entry
  (identifier) @name) @definition.constant

(type_alias
  type: (identifier) @name) @definition.type

(companion_object
  name: (identifier) @name) @definition.class

(call_expression
  (identifier) @name) @reference.call

(call_expression
  (navigation_expression
    (identifier) @name .)) @reference.call

(constructor_invocation
  (type
    (user_type
      (identifier) @name))) @reference.class
