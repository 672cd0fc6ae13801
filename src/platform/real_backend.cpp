// The window backend library: its files live in sdl/ and render/gl/.
