#pragma once

#include <QString>
#include <QStringList>

#include <deque>
#include <optional>
#include <vector>

namespace quarvel {

enum class Answer { Ok, Yes, No, Cancel };

// Titles of the program's questions: possible loss of data, and detector matters.
inline const QString WarningTitle = QStringLiteral("Quarvel Warning");
inline const QString InfoTitle = QStringLiteral("Quarvel Info");
enum class QuestionButtons { YesNo, YesNoCancel };

// Every message box, question and file dialog the program shows goes through
// this interface. Texts may contain "\r" for a line break, as the detector
// messages are written; implementations show it as a new line.
class Prompts {
public:
    virtual ~Prompts() = default;

    // A plain OK box. An empty title means the application's name.
    virtual void message(const QString& text, const QString& title = {}) = 0;
    // The standard error box of a failed conversion or operation.
    virtual void error(const QString& text, const QString& title = {}) = 0;
    virtual Answer question(const QString& text, const QString& title,
                            QuestionButtons buttons = QuestionButtons::YesNo) = 0;
    // Empty result: the user cancelled.
    virtual QString openFileName(const QString& title, const QString& directory,
                                 const QString& filter) = 0;
    virtual QString saveFileName(const QString& title, const QString& directory,
                                 const QString& filter) = 0;
};

// Preset answers for tests; records every prompt exactly as it was shown.
class ScriptedPrompts final : public Prompts {
public:
    struct Shown {
        QString kind; // "message", "error", "question", "open", "save"
        QString title;
        QString text;
    };

    void message(const QString& text, const QString& title = {}) override;
    void error(const QString& text, const QString& title = {}) override;
    Answer question(const QString& text, const QString& title,
                    QuestionButtons buttons = QuestionButtons::YesNo) override;
    QString openFileName(const QString& title, const QString& directory,
                         const QString& filter) override;
    QString saveFileName(const QString& title, const QString& directory,
                         const QString& filter) override;

    void answer(Answer a) { answers_.push_back(a); }
    void fileName(const QString& name) { fileNames_.push_back(name); }

    const std::vector<Shown>& shown() const { return shown_; }
    QStringList texts() const;
    QString lastText() const { return shown_.empty() ? QString() : shown_.back().text; }
    // Questions asked when no answer was scripted; they were answered Cancel
    // (or No for a Yes/No question).
    int unscripted() const { return unscripted_; }
    int pendingAnswers() const { return static_cast<int>(answers_.size()); }
    void clear() { shown_.clear(); }

private:
    std::vector<Shown> shown_;
    std::deque<Answer> answers_;
    std::deque<QString> fileNames_;
    int unscripted_ = 0;
};

} // namespace quarvel
