// The PNG writer of the screenshots, compiled here from Debian's stb header rather
// than loaded from its shared library: a start pays for each library it loads
// (its symbols looked up, its pages mapped), and this one would bring all of stb
// for a function or two.
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>
