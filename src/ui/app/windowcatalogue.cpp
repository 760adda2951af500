// The window classes the main menu and the navigation page can open, by class name.
// A class that is not listed opens nothing when chosen.
#include "windowregistry.h"

#include "admin/tform_databak.h"
#include "admin/tform_databak2.h"
#include "admin/tfrm_mmsg.h"
#include "admin/tfrmczygl.h"
#include "admin/tfrmlog.h"
#include "masterdata/tfrmbaseproduct.h"
#include "masterdata/tfrmbaseproducttype.h"
#include "taboutbox.h"
#include "tfrmsupport.h"

namespace shd {

namespace {
template<typename W>
WindowRegistry::Factory make()
{
    return [](QWidget *owner) -> QWidget * { return new W(owner); };
}
} // namespace

void WindowRegistry::registerCatalogue()
{
    using namespace Qt::StringLiterals;
    auto &f = factories();

    // Application shell and administration.
    f.insert(u"Tfrm_mmsg"_s, make<Tfrm_mmsg>());
    f.insert(u"TAboutBox"_s, make<TAboutBox>());
    f.insert(u"TfrmSupport"_s, make<TfrmSupport>());
    f.insert(u"TForm_DataBak"_s, make<TForm_DataBak>());
    f.insert(u"TForm_DataBak2"_s, make<TForm_DataBak2>());
    f.insert(u"Tfrmczygl"_s, make<Tfrmczygl>());
    f.insert(u"Tfrmlog"_s, make<Tfrmlog>());
    // Still to come here: Tfrm_XTCS.

    // Master data. Add each window here as it is built, e.g.
    f.insert(u"TfrmBaseProductType"_s, make<TfrmBaseProductType>());
    f.insert(u"TfrmBaseProduct"_s, make<TfrmBaseProduct>());
    // Still to come: TfrmBaseCompanyInfo, TfrmBaseUnits, TfrmBaseArea, TfrmBaseCustomer,
    // Tkhbjform, Tfrmshch, Tfrmwlgs, Tfrmfkfs, Tbmszform.

    // Delivery notes and reports. Still to come: TfrmCustomerOut, Tfrm_shdlb, Tfrm_hdsm,
    // Tfhmxform, Tfrmdzd, Tfrmyjd, Tfrmhzbb_cpmc, Tfrmhzbb_khmc, Tfrmhzbb_ywymc,
    // Tfrmhzbb_shchmc, Tfrmhzbb_ndtjcpmc, Tfrmhzbb_ndtjkhmc, Tfrmhzbb_ndtjywymc.
}

} // namespace shd
