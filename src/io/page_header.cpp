// The page header of the listing.
#include "io/page_header.h"

#include "core/run_record.h"
#include "io/channels.h"

// Starts a new listing page: the program line with date and page number, then the title.
void WRTHED() {
    RUN.page = static_cast<short>(RUN.page + 1);
    write_records(CH_LISTING,
                  "('1'/T11,'KALOTRA 4.0 PC   ',4X,'ORVANTHUS', 11X,A,2X,'PAGE',I4/T11,A/'0')",
                  {RUN.date, RUN.page, RUN.title});
}
