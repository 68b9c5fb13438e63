// Placeholder translation unit until the host lands.
