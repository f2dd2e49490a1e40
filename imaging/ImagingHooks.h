#pragma once

struct MainWindowHooks;

// Fills in the main window's imaging hooks: the exporter gdip, held from the
// window's load to its unload, and the Scan tab's controls on their page.
void addImagingHooks(MainWindowHooks &hooks);
