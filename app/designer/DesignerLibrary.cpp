// Keeps the designer library non-empty while its parts arrive.
#include "ScreenNames.h"
