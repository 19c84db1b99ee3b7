<?xml version="1.0" encoding="UTF-8"?>
<!--
  Summary report of a history window (STAT): the object (CAR), rows of
  name, value and share (ROW), tables with a title (TABLE, TABLE_NAME) and
  the fillings and drains (FILLINGS). The names and values arrive
  translated; only the fillings headings are this file's own.
  Self-contained: plain HTML 4 tables as the other reports draw them.
-->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output method="html" encoding="UTF-8" indent="no"/>

  <xsl:template match="/STAT">
    <html>
      <head>
        <meta http-equiv="Content-Type" content="text/html; charset=UTF-8"/>
        <title><xsl:value-of select="CAR"/></title>
      </head>
      <body bgcolor="#FFFFFF">
        <table width="100%" border="0" cellspacing="0" cellpadding="4">
          <tr><td bgcolor="#4A6A96"><font color="#FFFFFF" size="+1"><b><xsl:value-of select="CAR"/></b></font></td></tr>
        </table>
        <br/>
        <xsl:if test="ROW">
          <table border="1" cellspacing="0" cellpadding="3">
            <xsl:apply-templates select="ROW"/>
          </table>
        </xsl:if>
        <xsl:for-each select="TABLE">
          <br/>
          <table border="1" cellspacing="0" cellpadding="3">
            <tr><th colspan="3" bgcolor="#C0C0C0" align="left"><xsl:value-of select="TABLE_NAME"/></th></tr>
            <xsl:apply-templates select="ROW"/>
          </table>
        </xsl:for-each>
        <xsl:if test="FILLINGS/ROW">
          <br/>
          <table border="1" cellspacing="0" cellpadding="3">
            <tr bgcolor="#C0C0C0">
              <th>Czas</th><th>Miejsce</th><th>Tankowanie [l]</th><th>Ubytek paliwa [l]</th>
            </tr>
            <xsl:for-each select="FILLINGS/ROW">
              <tr>
                <xsl:if test="position() mod 2 = 0"><xsl:attribute name="bgcolor">#EEF2F8</xsl:attribute></xsl:if>
                <td><xsl:value-of select="TIME"/></td>
                <td><xsl:value-of select="POSNAME"/></td>
                <td align="right"><xsl:value-of select="FILLING"/></td>
                <td align="right"><xsl:value-of select="EMPTING"/></td>
              </tr>
            </xsl:for-each>
          </table>
        </xsl:if>
      </body>
    </html>
  </xsl:template>

  <xsl:template match="ROW">
    <tr>
      <xsl:if test="position() mod 2 = 0"><xsl:attribute name="bgcolor">#EEF2F8</xsl:attribute></xsl:if>
      <td><b><xsl:value-of select="NAME"/></b></td>
      <td><xsl:value-of select="VALUE"/></td>
      <td align="right"><xsl:value-of select="PROC"/></td>
    </tr>
  </xsl:template>
</xsl:stylesheet>
