#include "updater/upd_main.h"
