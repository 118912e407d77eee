// Meshes loaded from X files. Mesh loading is not built yet: the class holds
// no records and offers no operations so far.
#pragma once

class CXFileManager {};
