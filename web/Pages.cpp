/*
 * Builds every page of the web front end as HTML strings from plain data. html() and attr() escape
 * text on its way in: html() for element content, attr() for attribute values. page() wraps a body
 * in the shared head, header and style-sheet link. The *Body functions make those bodies. Each
 * form carries the sitting's form key, and the sitting forms also carry the step, so a post can be
 * checked against where the sitting stood when the page was drawn.
 */
#include "web/Pages.h"

namespace web {

namespace {

// Escapes like html() but keeps line breaks as they are, since a <br> inside an attribute value
// would be literal text rather than a break.
QString attr(const QString &text) { return text.toHtmlEscaped().replace(u'\'', QLatin1String("&#39;")); }

// The value goes through attr(). The name is inserted raw, so it must be a fixed identifier chosen
// by this file.
QString hidden(const QString &name, const QString &value)
{
    return QStringLiteral("<input type=\"hidden\" name=\"%1\" value=\"%2\">").arg(name, attr(value));
}

// A form with one button that posts to the sitting's address.
QString actionForm(const QString &token, const QString &action, const QString &formKey, int step, const QString &caption,
                   const QString &cssClass)
{
    // Uses the multi-argument arg(), which substitutes in one pass. A "%N" inside the token, key
    // or caption is therefore never taken for a placeholder. The caption is escaped with html()
    // and the CSS class is inserted unescaped.
    return QStringLiteral("<form method=\"post\" action=\"/s/%1/%2\" class=\"inline\">%3%4"
                          "<button type=\"submit\" class=\"%5\">%6</button></form>")
        .arg(token, action, hidden(QStringLiteral("key"), formKey), hidden(QStringLiteral("step"), QString::number(step)),
             cssClass, html(caption));
}

}  // namespace

QString html(const QString &text)
{
    // toHtmlEscaped() covers &, <, > and " but not the single quote, which is replaced next.
    QString out = text.toHtmlEscaped();
    out.replace(u'\'', QLatin1String("&#39;"));
    // CRLF is folded to LF first so that a Windows line break gives one <br>, not a stray CR
    // followed by a break.
    out.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    out.replace(u'\n', QLatin1String("<br>"));
    return out;
}

QByteArray page(const QString &title, const QString &body)
{
    // Only the title is escaped; the body is inserted as ready-made HTML. The two-argument arg()
    // fills %1 and %2 in one pass, so a "%2" typed into a title cannot pull the body into it.
    return QStringLiteral("<!DOCTYPE html>\n<html lang=\"ru\"><head><meta charset=\"utf-8\">"
                          "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
                          "<title>%1</title><link rel=\"stylesheet\" href=\"/style.css\"></head>\n"
                          "<body><header class=\"top\"><a href=\"/\">Консультации</a></header>\n"
                          "<main>\n%2\n</main></body></html>\n")
        .arg(html(title), body)
        .toUtf8();
}

QByteArray styleSheet()
{
    // The print rules hide the header, the button rows, every form and anything with the noprint
    // class, so a printed report holds only the page's text.
    return QByteArrayLiteral(
        "*{box-sizing:border-box}\n"
        "body{margin:0;font:17px/1.45 'DejaVu Sans',Arial,sans-serif;color:#1b1b1b;background:#f4f5f7}\n"
        "header.top{background:#24476b;padding:.6em 1em}\n"
        "header.top a{color:#fff;text-decoration:none;font-weight:bold}\n"
        "main{max-width:46em;margin:0 auto;padding:1em;background:#fff;min-height:100vh}\n"
        "h1{font-size:1.45em;margin:.3em 0 .6em}h2{font-size:1.15em;margin:1.2em 0 .4em}\n"
        "a{color:#1d4f91}a:focus,button:focus,input:focus,label:focus-within{outline:3px solid #f0a000;outline-offset:2px}\n"
        "ul.tasks{padding-left:1.2em}ul.tasks li{margin:.35em 0}\n"
        ".explain{background:#f0f4f8;border-left:4px solid #24476b;padding:.6em .8em;margin:.6em 0}\n"
        ".step{color:#555;font-size:.9em;margin:0}\n"
        "fieldset{border:1px solid #c8ccd2;border-radius:6px;margin:1em 0;padding:.6em .9em}\n"
        "legend{font-weight:bold;padding:0 .3em;font-size:1.1em}\n"
        "label.choice{display:flex;align-items:center;gap:.6em;padding:.55em .4em;border-bottom:1px solid #eceef1;cursor:pointer}\n"
        "label.choice:last-of-type{border-bottom:0}\n"
        "label.choice input{width:1.3em;height:1.3em;flex:none}\n"
        "label.trust{display:inline-flex;align-items:center;gap:.35em;margin-right:1.2em;padding:.4em 0}\n"
        "label.trust input{width:1.2em;height:1.2em}\n"
        "input[type=text]{font:inherit;padding:.45em .6em;width:100%;max-width:16em;border:1px solid #8a9099;border-radius:4px}\n"
        "img.picture{max-width:100%;height:auto;display:block;margin:.4em 0}\n"
        "img.value{max-height:4em;max-width:8em;margin-left:auto}\n"
        ".buttons{display:flex;flex-wrap:wrap;gap:.6em;margin:1em 0}\n"
        "form.inline{display:inline}\n"
        "button{font:inherit;padding:.55em 1.2em;border-radius:5px;border:1px solid #24476b;background:#fff;color:#24476b;cursor:pointer;min-height:2.6em}\n"
        "button.primary{background:#24476b;color:#fff}\n"
        ".message{background:#fdecea;border:1px solid #d9534f;color:#7a1d1a;padding:.6em .8em;border-radius:4px;margin:.6em 0}\n"
        ".result{font-size:1.1em}\n"
        ".report p{margin:.15em 0}.report .b{font-weight:bold}.report .i{font-style:italic}\n"
        "@media (max-width:600px){body{font-size:16px}main{padding:.7em}.buttons button{flex:1 1 auto}}\n"
        "@media print{header.top,.buttons,form,.noprint{display:none!important}body,main{background:#fff;color:#000;"
        "max-width:none;margin:0;padding:0;min-height:0}a{color:#000;text-decoration:none}.report p{break-inside:avoid}"
        "h1{font-size:16pt}body{font-size:11pt}}\n");
}

// Lists each topic under its own heading, with links to /task/<id>.
QString homeBody(const QList<TopicItem> &topics)
{
    QString body = QStringLiteral("<h1>Консультации</h1>\n");
    bool any = false;
    for (const TopicItem &t : topics) {
        // Topics without tasks are skipped entirely, heading included. If every topic is skipped,
        // or the list is empty, the page shows only the "no tasks" line.
        if (t.tasks.isEmpty())
            continue;
        any = true;
        body += QStringLiteral("<h2>%1</h2>\n").arg(html(t.name));
        // A topic's text is shown only when it holds more than whitespace. The untrimmed text is
        // still what gets shown.
        if (!t.text.trimmed().isEmpty())
            body += QStringLiteral("<p>%1</p>\n").arg(html(t.text));
        body += QStringLiteral("<ul class=\"tasks\">\n");
        for (const TaskItem &task : t.tasks)
            body += QStringLiteral("<li><a href=\"/task/%1\">%2</a></li>\n").arg(task.id).arg(html(task.name));
        body += QStringLiteral("</ul>\n");
    }
    if (!any)
        body += QStringLiteral("<p>В базе знаний нет задач.</p>\n");
    return body;
}

// The start form posts to /task/<id>/start with the form key as a hidden field. The button is
// autofocused so Enter starts the consultation at once.
QString taskBody(qint64 task, const QString &name, const QString &description, const QString &formKey)
{
    QString body = QStringLiteral("<h1>%1</h1>\n").arg(html(name));
    if (!description.trimmed().isEmpty())
        body += QStringLiteral("<div class=\"explain\">%1</div>\n").arg(html(description));
    body += QStringLiteral("<form method=\"post\" action=\"/task/%1/start\"><div class=\"buttons\">%2"
                           "<button type=\"submit\" class=\"primary\" autofocus>Начать консультацию</button></div></form>\n")
                .arg(task)
                .arg(hidden(QStringLiteral("key"), formKey));
    body += QStringLiteral("<p><a href=\"/\">К списку задач</a></p>\n");
    return body;
}

QString questionBody(const QuestionView &v)
{
    const consultation::Question &q = v.question;
    // The step counts answers already given, so it is shown one higher. Step 0 reads "Вопрос 1".
    QString body = QStringLiteral("<h1>%1</h1>\n<p class=\"step\">Вопрос %2</p>\n").arg(html(v.taskName)).arg(v.step + 1);
    if (!v.message.isEmpty())
        body += QStringLiteral("<div class=\"message\" role=\"alert\" id=\"message\">%1</div>\n").arg(html(v.message));
    // The form gets the id "answer" so that the submit button below, which sits outside it, can
    // name it with its form attribute. The hidden step and fact record which question this page
    // asked.
    body += QStringLiteral("<form method=\"post\" action=\"/s/%1/answer\" id=\"answer\">%2%3%4\n")
                .arg(v.token, hidden(QStringLiteral("key"), v.formKey), hidden(QStringLiteral("step"), QString::number(v.step)),
                     hidden(QStringLiteral("fact"), QString::number(q.fact)));
    if (!q.text.trimmed().isEmpty())
        body += QStringLiteral("<div class=\"explain\">%1</div>\n").arg(html(q.text));
    if (v.factPicture)
        body += QStringLiteral("<img class=\"picture\" src=\"/picture/fact/%1\" alt=\"\">\n").arg(q.fact);
    // An empty or blank question falls back to a generic caption, so the fieldset legend is never
    // empty.
    const QString questionText = q.question.trimmed().isEmpty() ? QStringLiteral("Ваш ответ") : q.question;
    if (q.symbolic()) {
        body += QStringLiteral("<fieldset><legend>%1</legend>\n").arg(html(questionText));
        // A symbolic question with no values still gets its fieldset, holding only the engine's
        // message and no radio buttons.
        if (q.values.isEmpty())
            body += QStringLiteral("<p>%1</p>\n").arg(html(consultation::noValuesMessage()));
        for (const consultation::AnswerValue &value : q.values) {
            // Each value becomes one radio button with the id "v<id>", for example value 42 gives
            // id v42 and value 42. The label's for attribute points at it, so the whole row is
            // clickable. Only the value whose id equals chosenValue is checked.
            const QString id = QStringLiteral("v%1").arg(value.id);
            body += QStringLiteral("<label class=\"choice\" for=\"%1\"><input type=\"radio\" name=\"value\" id=\"%1\" "
                                   "value=\"%2\"%3><span>%4</span>%5</label>\n")
                        .arg(id)
                        .arg(value.id)
                        .arg(value.id == v.chosenValue ? QStringLiteral(" checked") : QString())
                        .arg(html(value.mean))
                        .arg(v.valuePictures.contains(value.id)
                                 ? QStringLiteral("<img class=\"value\" src=\"/picture/value/%1\" alt=\"\">").arg(value.id)
                                 : QString());
        }
        body += QStringLiteral("</fieldset>\n");
    } else {
        // A numeric answer is free text rather than type=number, and inputmode=decimal brings up a
        // numeric keypad. The previously entered text is put back through attr(), so a refused
        // answer stays in the field.
        body += QStringLiteral("<fieldset><legend><label for=\"number\">%1</label></legend>\n"
                               "<input type=\"text\" name=\"number\" id=\"number\" inputmode=\"decimal\" autocomplete=\"off\" "
                               "placeholder=\"число, например 36,6\" value=\"%2\" autofocus>\n</fieldset>\n")
                    .arg(html(questionText), attr(v.enteredNumber));
    }
    if (q.nonDet) {
        body += QStringLiteral("<fieldset><legend>Достоверность(%)</legend>\n");
        // Only the trust levels 100, 75 and 50 are offered. A chosenTrust outside these three
        // leaves none checked.
        for (int trust : {100, 75, 50})
            body += QStringLiteral("<label class=\"trust\" for=\"t%1\"><input type=\"radio\" name=\"trust\" id=\"t%1\" "
                                   "value=\"%1\"%2>%1</label>\n")
                        .arg(trust)
                        .arg(trust == v.chosenTrust ? QStringLiteral(" checked") : QString());
        body += QStringLiteral("</fieldset>\n");
    }
    // The answer form is closed before the button row. This is needed because "back" and "finish"
    // are separate forms, and HTML forms cannot nest.
    body += QStringLiteral("</form>\n<div class=\"buttons\">"
                           "<button type=\"submit\" form=\"answer\" class=\"primary\">Ответить</button>");
    // Back is offered only after at least one answer. It and finish post the current step, so an
    // outdated page can be recognised.
    if (v.step > 0)
        body += actionForm(v.token, QStringLiteral("back"), v.formKey, v.step, QStringLiteral("Шаг назад"), QString());
    body += actionForm(v.token, QStringLiteral("finish"), v.formKey, v.step, QStringLiteral("Окончить"), QString());
    body += QStringLiteral("</div>\n");
    return body;
}

QString resultsBody(const ResultsView &v)
{
    QString body = QStringLiteral("<h1>%1</h1>\n").arg(html(v.taskName));
    if (v.noResult)
        body += QStringLiteral("<p class=\"result\"><strong>%1</strong></p>\n").arg(html(consultation::noResultMessage()));
    body += QStringLiteral("<div class=\"report\">\n");
    // The CSS classes come from the line's flags. Bold gives "b", italic gives " i", so both give
    // "b i". Italic alone gives " i", which is trimmed to "i", and no flag gives no class
    // attribute.
    for (const kb::ReportLine &line : v.report.lines()) {
        QString cls = line.bold ? QStringLiteral("b") : QString();
        if (line.italic)
            cls += QStringLiteral(" i");
        body += QStringLiteral("<p%1>%2</p>\n")
                    .arg(cls.isEmpty() ? QString() : QStringLiteral(" class=\"%1\"").arg(cls.trimmed()),
                         line.text.trimmed().isEmpty() ? QStringLiteral("&nbsp;") : html(line.text));
    }
    body += QStringLiteral("</div>\n<div class=\"buttons\">");
    // Back is offered only when canStepBack is set. The form posts the step held in the view.
    if (v.canStepBack)
        body += actionForm(v.token, QStringLiteral("back"), v.formKey, v.step, QStringLiteral("Шаг назад"), QString());
    // "New consultation" is a plain GET back to the task's page. The print button starts out
    // hidden and is revealed by the inline script, so it appears only where scripting runs.
    body += QStringLiteral("<form method=\"get\" action=\"/task/%1\" class=\"inline\"><button type=\"submit\">"
                           "Новая консультация</button></form>"
                           "<button type=\"button\" class=\"noprint\" onclick=\"window.print()\" hidden id=\"print\">Печать"
                           "</button></div>\n<script>document.getElementById('print').hidden=false;</script>\n")
                .arg(v.task);
    return body;
}

QString messageBody(const QString &heading, const QString &text, const QString &linkHref, const QString &linkText)
{
    // Both heading and text are escaped as plain text. The alert role makes screen readers
    // announce the message.
    QString body = QStringLiteral("<h1>%1</h1>\n<div class=\"message\" role=\"alert\">%2</div>\n").arg(html(heading), html(text));
    // The link is added only when an href is given. It is autofocused so that Enter follows it.
    if (!linkHref.isEmpty())
        body += QStringLiteral("<p><a href=\"%1\" autofocus>%2</a></p>\n").arg(attr(linkHref), html(linkText));
    return body;
}

}  // namespace web
