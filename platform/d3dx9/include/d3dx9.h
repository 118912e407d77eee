// D3DX utility stand-in: math, texture loading, sprite and font objects.
#pragma once

#include <d3d9.h>

#include "d3dx9math.h"
#include "d3dx9tex.h"
#include "d3dx9core.h"
#include "d3dx9mesh.h"
#include "d3dx9shape.h"
#include "d3dx9anim.h"
