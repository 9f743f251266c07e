#pragma once

// The program's look: Fusion with a calm light palette, the program's name and icon. Set once,
// right after the application object is made (by the program and by the screenshot tour).
void ApplyApplicationLook();
