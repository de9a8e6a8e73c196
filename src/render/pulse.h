// The five pulsing colours of the field during a rally.
#pragma once

// Rally step 11: advances frameCount and rewrites colours 88..92 on its
// values 1 and 26.
void PulsePalette();
