// Replaced by the component server.
