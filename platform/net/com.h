#pragma once
// Stand-ins for the per-thread COM initialisation. Nothing in this program needs COM, so the pair
// only counts its calls; the counts let tests check that every initialisation is given back.

void CoInitialize();
void CoUninitialize();

int ComInitializeCount();
int ComUninitializeCount();
