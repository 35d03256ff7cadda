#pragma once
// What the rate-us dialog needs to know about the game: its ids in the two stores and a contact
// address. On creation it hands them to the dialog: the store page for happy players, the mail
// for the others.
#include <string>

#include "platform/scene/Component.h"

class RateUsData : public wk::Component {
 public:
  std::string iD_iOS;
  std::string Bundle_ID_Android;
  std::string E_Mail;

  static void Describe(wk::TypeBuilder<RateUsData>& t);
  void Awake() override;

  const std::string& Get_iD_iOS() const { return iD_iOS; }
  const std::string& Get_Bundle_ID_Android() const { return Bundle_ID_Android; }
  const std::string& Get_E_Mail() const { return E_Mail; }
};
