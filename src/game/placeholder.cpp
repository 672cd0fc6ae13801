// The game's components arrive here.
