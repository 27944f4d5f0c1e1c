#include "CharCounter.h"
