// Keeps a target valid before its folder has sources.
