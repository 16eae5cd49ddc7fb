// Filled in by the window backend.
