#pragma once

#include <QString>

#include <optional>

namespace hz::accounts {

// The login page's field rules and account-text helpers. Each validate function answers
// the message to show, or none when the text passes.
namespace login_rules {

// Empty: "请输入账号"; without "@" it must hold 11 consecutive digits once spaces are removed.
std::optional<QString> validateAccount(const QString& text);
// Fewer than 6 characters: "密码至少6位".
std::optional<QString> validatePassword(const QString& text);
// Empty: "请确认密码"; different from the password: "两次输入的密码不一致".
std::optional<QString> validateConfirm(const QString& password, const QString& confirm);
// Anything but exactly 6 characters: "请输入6位验证码".
std::optional<QString> validateCode(const QString& code);
// On leaving the account field: exactly 11 digits (trimmed) become "+86 " + digits.
QString withChinaPrefix(const QString& text);

// The account text is an e-mail when it contains "@".
bool isEmail(const QString& accountText);
// What is sent to the backend: the trimmed text; a phone number with every space removed.
QString forBackend(const QString& accountText);

}  // namespace login_rules

}  // namespace hz::accounts
