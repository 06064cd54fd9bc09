// The update installer's entry point.
#pragma once
