; inherits: php_only
