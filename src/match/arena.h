// The corners of the field: four diagonal deflectors.
#pragma once

// Rally step 7: a ball that has run into a corner's zone is stepped back
// along its path onto the deflector line and mirrored in it.
void DeflectCorners();
