#pragma once
// TQuesForm: Korva4's question floating above the reader, so that it stays in view while the
// user reads. It is moved by dragging anywhere on it and closed from its label's pop-up menu.
#include <QWidget>

#include <string>

class QLabel;

namespace korva {
class TFormSaver;
}

namespace reader {

class QuestionWindow : public QWidget {
    Q_OBJECT
public:
    explicit QuestionWindow(const std::string& question, QWidget* parent = nullptr);
    ~QuestionWindow() override;
    QLabel* label() const { return label_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool dragging_ = false;
    QPoint last_;
    QLabel* label_ = nullptr;
    korva::TFormSaver* saver_ = nullptr;
};

} // namespace reader
