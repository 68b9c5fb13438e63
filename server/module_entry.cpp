// Placeholder translation unit until the server lands.
