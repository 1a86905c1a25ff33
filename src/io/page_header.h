// The page header of the listing.
#pragma once

// Starts a new listing page with the page header.
void WRTHED();
