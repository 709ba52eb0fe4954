#pragma once
// Where the program starts and where it ends.

// The program's entry: it does not return; the program ends through EndProgram.
void RunProgram();
void InitGlobals();
void ReleaseGlobals();
