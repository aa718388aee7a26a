(element) @local.scope
