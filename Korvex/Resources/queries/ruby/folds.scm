[
  (method)
  (singleton_method)
  (class)
  (module)
  (if)
  (else)
  (case)
  (do_block)
  (singleton_class)
  (lambda)
] @fold
