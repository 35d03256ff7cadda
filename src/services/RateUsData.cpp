#include "services/RateUsData.h"

#include "platform/ads/RateUs.h"

void RateUsData::Describe(wk::TypeBuilder<RateUsData>& t) {
  t.Field("iD_iOS", &RateUsData::iD_iOS)
      .Field("Bundle_ID_Android", &RateUsData::Bundle_ID_Android)
      .Field("E_Mail", &RateUsData::E_Mail);
}

void RateUsData::Awake() {
  wk::RateUsDialog& dialog = wk::RateUsDialog::Instance();
  // Empty fields leave the dialog's defaults: the running game's page and our support mail.
  dialog.SetStoreUrl(Get_Bundle_ID_Android().empty()
                         ? ""
                         : wk::RateUsDialog::kStorePrefix + Get_Bundle_ID_Android());
  dialog.SetMailUrl(Get_E_Mail().empty() ? "" : "mailto:" + Get_E_Mail());
}
