#include "TextGenerator.h"
