; Kotlin highlights, in the capture vocabulary of the other languages: general
; patterns first, later (more specific) patterns win.

(identifier) @variable

; Types

((identifier) @type
  (#match? @type "^[A-Z]"))

(user_type
  (identifier) @type)

(class_declaration
  name: (identifier) @type)

(object_declaration
  name: (identifier) @type)

(companion_object
  name: (identifier) @type)

(type_alias
  type: (identifier) @type)

(enum_entry
  (identifier) @constant)

((identifier) @constant
  (#match? @constant "^[A-Z][A-Z0-9_]+$"))

; Functions

(function_declaration
  name: (identifier) @function)

(call_expression
  (identifier) @function.call)

(call_expression
  (navigation_expression
    (identifier) @function.method.call .))

(parameter
  (identifier) @variable.parameter)

(class_parameter
  (identifier) @variable.member)

(navigation_expression
  (identifier) @variable.member .)

(lambda_literal
  (lambda_parameters
    (variable_declaration
      (identifier) @variable.parameter)))

(label) @label

; Packages and imports

(package_header
  (qualified_identifier) @module)

(import
  (qualified_identifier) @module)

; Annotations

(annotation
  "@" @attribute)

(annotation
  (user_type
    (identifier) @attribute))

; Literals

[
  (line_comment)
  (block_comment)
] @comment

[
  (string_literal)
  (multiline_string_literal)
] @string

(character_literal) @character

(escape_sequence) @string.escape

(interpolation
  "${" @punctuation.special
  "}" @punctuation.special)

[
  (number_literal)
] @number

(float_literal) @number.float


(this_expression) @variable.builtin

(super_expression) @variable.builtin

; Keywords

[
  "class"
  "interface"
  "object"
  "companion"
  "enum"
  "typealias"
  "val"
  "var"
  "constructor"
  "init"
  "by"
  "where"
  "get"
  "set"
] @keyword

"fun" @keyword.function

[
  "package"
  "import"
] @keyword.import

[
  "return"
] @keyword.return

[
  "if"
  "else"
  "when"
] @keyword.conditional

[
  "for"
  "while"
  "do"
] @keyword.repeat

[
  "try"
  "catch"
  "throw"
  "finally"
] @keyword.exception

[
  "as"
  "is"
  "in"
] @keyword.operator

[
  "abstract"
  "actual"
  "annotation"
  "const"
  "crossinline"
  "data"
  "expect"
  "external"
  "final"
  "infix"
  "inline"
  "inner"
  "internal"
  "lateinit"
  "noinline"
  "open"
  "operator"
  "out"
  "override"
  "private"
  "protected"
  "public"
  "sealed"
  "suspend"
  "tailrec"
  "value"
  "vararg"
] @keyword.modifier

; Operators and punctuation

[
  "="
  "+="
  "-="
  "*="
  "/="
  "%="
  "=="
  "!="
  "==="
  "!=="
  "<"
  ">"
  "<="
  ">="
  "&&"
  "||"
  "!"
  "+"
  "-"
  "*"
  "/"
  "%"
  "++"
  "--"
  ".."
  "?:"
  "!!"
  "->"
  "::"
] @operator

[
  "("
  ")"
  "["
  "]"
  "{"
  "}"
] @punctuation.bracket

[
  "."
  ","
  ";"
  ":"
] @punctuation.delimiter
