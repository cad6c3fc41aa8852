#pragma once

// Length in seconds of each polling run, set from the command line.
extern int LoadSeconds;
