"""What the tests, make run and make bench share: the end-to-end harness
(harness), what the install tests share (places), the carried blocks found in
a built installer and changed (carried), the Wine prefixes (prefixes) and the
listing of the end-to-end tests for ctest (cases)."""
