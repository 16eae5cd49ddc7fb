#include "nucleo/fase.hpp"
