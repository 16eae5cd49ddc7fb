#include "marco/runtime.hpp"
