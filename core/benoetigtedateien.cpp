/*
 * Base answer for components without extra needs: D stays unchanged.
 */
#include "core/benoetigtedateien.h"

#include "core/bauteil.h"

void TBauteil::BenoetigteDateien(TBenoetigteDateien& D) const { (void)D; }
