(stream) @local.scope

(anchor
  (anchor_name) @local.definition)

(alias
  (alias_name) @local.reference)
