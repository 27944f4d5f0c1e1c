#include "tavrik/engine.h"
