#include "ResultsModel.h"
